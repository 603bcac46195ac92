#include "question_generator.h"
