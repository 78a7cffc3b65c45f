// Resources compiled into the stub: dialog templates, side pictures and icons.
#pragma once
