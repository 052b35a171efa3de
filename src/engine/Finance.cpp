#include "Finance.h"
