#!/usr/bin/env bash
# Writes the sample project into the file area given as the only argument
# (scripts/run.sh uses build/bin/FileData): sample/sample.lumo, whose task
# takes pictures from camera 0, saves its first five in sample/shots/ and, on
# its first cycle, prints the picture's size from a Lua script.
set -euo pipefail
area=$1
mkdir -p "$area/sample/shots"

cat > "$area/sample/sample.lumo" <<EOF
<=TaskInfo=>
<-TaskName->sample</-TaskName->
<-Kernel->0</-Kernel->
<-View->0</-View->
<-DataSource->
<DSName>CCD WebCam</DSName><OutputName>img</OutputName><OutputDescribe>camera picture</OutputDescribe><OutputType>RGB</OutputType><OutputID>1</OutputID><Config><PixFmt>1</PixFmt><ROI>640,480</ROI></Config>
</-DataSource->
<-TaskItem->
<-MaxExeTimes->5</-MaxExeTimes->
<-ArithmID->Nivo_Saving</-ArithmID->
<-OptionStr->
<BasePath>$area/sample/shots</BasePath><StringID>shot</StringID><IsStringID>0</IsStringID><Separator>_</Separator><Identity>1</Identity><Format>1</Format><Exg>0</Exg><Wnd>4</Wnd><PicID>1</PicID><PicType>RGB</PicType>
</-OptionStr->
<-ClassName->系统</-ClassName->
<-ArithmName->保存图像</-ArithmName->
<-Describe->saves the first five pictures</-Describe->
</-TaskItem->
<-TaskItem->
<-MaxExeTimes->1</-MaxExeTimes->
<-ArithmID->Nivo_ScriptLUA</-ArithmID->
<-OptionStr->
<LUAScript>local pvDIB, w, h = getRGB(1)
outputMessage('picture ' .. w .. 'x' .. h)</LUAScript>
</-OptionStr->
<-ClassName->脚本</-ClassName->
<-ArithmName->LUA[Max 20 Instance]</-ArithmName->
<-Describe->prints the picture's size once</-Describe->
</-TaskItem->

</=TaskInfo=>
EOF
