#include "junior_generator.h"
