#include "senior_generator.h"
