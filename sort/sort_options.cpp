// The module-wide option state.
#include "sort/sort_options.h"

SortOptions sortOptions{};
