#pragma once

// The video player (ENG_Video, VideoEventsListener) for the entities, nodes
// and windows that show videos.
#include "engine/video/Video.h"
