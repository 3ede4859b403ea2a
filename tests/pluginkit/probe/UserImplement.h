#ifndef USERIMPLEMENT_H
#define USERIMPLEMENT_H

class StepDataHub;

// Runs so far.
int probeRunCount();

#endif
