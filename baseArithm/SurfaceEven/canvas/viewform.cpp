#include "viewform.h"
