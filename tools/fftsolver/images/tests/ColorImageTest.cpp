#include "tools/fftsolver/images/ColorImage.h"
