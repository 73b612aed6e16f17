#include "PlayerWorld.h"
