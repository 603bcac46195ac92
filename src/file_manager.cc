#include "file_manager.h"

// ---- Writing side: directory and file names, saving papers. ----

// ---- Reading side: saved papers and the duplicate check. ----
