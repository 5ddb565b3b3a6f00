#include "model/def.h"
