#include <cstdio>
int main() { std::puts("zestlow"); return 0; }
