/*
 * Keeps the main loop's shared NextChange, built on first use.
 */
#include "app/NextChange.h"

NextChange& PassChanges()
{
    static NextChange changes;
    return changes;
}
