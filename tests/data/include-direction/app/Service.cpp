// A service that includes the engine: refused as well.
#include "app/VarDB.h"
#include "engine/Surface.h"
