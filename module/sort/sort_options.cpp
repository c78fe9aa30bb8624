// The module-wide option state.
#include "module/sort/sort_options.h"

SortOptions sortOptions{};
