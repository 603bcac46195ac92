#include "auth_manager.h"
