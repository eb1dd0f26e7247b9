#include <cstdio>
int main() { std::puts("nandjob: not yet"); return 0; }
