#ifndef AUTOID_H
#define AUTOID_H

// Hands out the next automatic id of the process (under gMtx).
int allocAutoId();

#endif
