#include "platform/db/DatabaseErrors.h"
