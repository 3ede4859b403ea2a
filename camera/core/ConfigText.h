#ifndef CONFIGTEXT_H
#define CONFIGTEXT_H

#include <QString>

// Text buffer of the camera libraries' text-returning calls: 1024 bytes at
// first use, grown by half as needed, never shrunk. Each thread has its own
// buffer, so a text stays valid until the same thread's next such call,
// whatever other threads do.
extern thread_local char* gszConfigString;
extern thread_local int gnConfigStringLen;

// Copies the text as UTF-8 with its terminating NUL into the calling
// thread's buffer and returns the buffer. A text that does not fit replaces
// the buffer by a larger one (the previous pointer is then invalid).
char* transConfigString(QString strText);

#endif
