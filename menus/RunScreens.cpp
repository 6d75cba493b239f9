#include "menus/RunScreens.h"
