#include "SeekTestUtil.h"
