// Resource numbers shared by the resource script and the code.
#pragma once

#define FERNSHADE_ICON_ACTIVE 101
#define FERNSHADE_ICON_INACTIVE 102
