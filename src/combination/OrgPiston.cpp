#include "combination/OrgPiston.h"

OrgPiston::~OrgPiston() = default;
