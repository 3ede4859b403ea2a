#!/usr/bin/env bash
# Writes the designer's sample project to the file given: task "producer"
# takes pictures from camera 0 ("CCD WebCam"; on a development machine the
# simulated camera), hands them to memory disk 0 and draws them in view 1;
# task "consumer" takes them from memory disk 0 and draws them in view 2.
set -euo pipefail
out=$1
cat > "$out" <<'EOF'
<=TaskInfo=>
<-TaskName->producer</-TaskName->
<-Kernel->0</-Kernel->
<-View->0</-View->
<-DataSource->
<DSName>CCD WebCam</DSName><OutputName>img</OutputName><OutputDescribe>camera picture</OutputDescribe><OutputType>RGB</OutputType><OutputID>1</OutputID><Config><PixFmt>1</PixFmt><ROI>640,480</ROI></Config>
</-DataSource->
<-TaskItem->
<-MaxExeTimes->-1</-MaxExeTimes->
<-ArithmID->Nivo_MemoryDisk</-ArithmID->
<-OptionStr->
<MemDisk>0</MemDisk><InputID>1</InputID><InputType>RGB</InputType>
</-OptionStr->
<-ClassName->系统</-ClassName->
<-ArithmName->写内存盘</-ArithmName->
<-Describe->to memory disk 0</-Describe->
</-TaskItem->
<-TaskItem->
<-MaxExeTimes->-1</-MaxExeTimes->
<-ArithmID->Nivo_Drawing</-ArithmID->
<-OptionStr->
<DataType>0</DataType><DataID>1</DataID><Config><Scale>1</Scale></Config>
</-OptionStr->
<-ClassName->系统</-ClassName->
<-ArithmName->绘制对象</-ArithmName->
<-Describe->draw in view 1</-Describe->
</-TaskItem->

</=TaskInfo=>
<=TaskInfo=>
<-TaskName->consumer</-TaskName->
<-Kernel->0</-Kernel->
<-View->1</-View->
<-DataSource->
<DSName>Memory Disk 0</DSName><OutputName>in</OutputName><OutputDescribe>from the producer</OutputDescribe><OutputType>RGB</OutputType><OutputID>1</OutputID><Config></Config>
</-DataSource->
<-TaskItem->
<-MaxExeTimes->-1</-MaxExeTimes->
<-ArithmID->Nivo_Drawing</-ArithmID->
<-OptionStr->
<DataType>0</DataType><DataID>1</DataID><Config><Scale>1</Scale></Config>
</-OptionStr->
<-ClassName->系统</-ClassName->
<-ArithmName->绘制对象</-ArithmName->
<-Describe->draw in view 2</-Describe->
</-TaskItem->

</=TaskInfo=>
EOF
