/* The smallest 32-bit Windows program: it runs only where Wine's 32-bit loader does, and says
   so with the pointer width it was built for. */
#include <stdio.h>

int main(void) {
    printf("32-bit probe ran, pointers of %u bytes\n", (unsigned)sizeof(void*));
    return 0;
}
