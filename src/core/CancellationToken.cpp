#include "core/CancellationToken.h"
