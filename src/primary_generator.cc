#include "primary_generator.h"
