#!/usr/bin/env bash
# Installs what is missing, builds, prepares a sample project in the file area
# beside build/bin/DeviceHostAuto and runs the device controller in the
# foreground on 127.0.0.1 (or the address given as the first argument), port
# 9090. Ctrl-C stops it.
#
# The sample task takes pictures from camera 0 (on a development machine the
# simulated camera: a test pattern, or the image files of the folder named by
# CORVEX_FRAME_DIR) and saves its first five in FileData/sample/shots/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
address=${1:-127.0.0.1}

bash "$top/scripts/build.sh"

bin="$top/build/bin"
area="$bin/FileData"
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

</=TaskInfo=>
EOF

# What a user put there before stays.
[ -f "$area/AutoRun.txt" ] || printf '%s' 'sample/sample.lumo' > "$area/AutoRun.txt"
[ -f "$bin/opt.xml" ] || printf '%s' '<PixFmt>1</PixFmt><ROI>640,480</ROI>' > "$bin/opt.xml"

echo "AutoRun.txt: $(cat "$area/AutoRun.txt")"
export QT_QPA_PLATFORM=offscreen
exec "$bin/DeviceHostAuto" "$address"
