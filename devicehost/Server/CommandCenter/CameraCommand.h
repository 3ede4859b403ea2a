#ifndef CAMERACOMMAND_H
#define CAMERACOMMAND_H

#include "CommandGroup.h"

// The camera commands of the main camera, over the camera facade.
class CameraCommand : public CommandGroup
{
public:
    int parserCommand(CommandParser* pcParser, QString& strName, char* pchData, int nLength,
                      ClientServer* pcConnection) override;
};

#endif
