#include <cstdio>
int main(int, char**) { std::puts("{\"frames\":0}"); return 0; }
