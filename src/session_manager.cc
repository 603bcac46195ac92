#include "session_manager.h"
