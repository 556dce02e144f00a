// The quarvel program: no arguments, everything is in the application library.
#include "app/lifecycle.h"

int main() { return runQuarvel(); }
