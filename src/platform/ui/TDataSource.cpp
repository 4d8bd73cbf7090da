#include "platform/ui/TDataSource.h"

// The data source is all in its header; this unit gives its signal a home.
