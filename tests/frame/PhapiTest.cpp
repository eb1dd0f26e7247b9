#include "TestSupport.h"
TEST(Dummy, Builds) {}
