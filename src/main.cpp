#include "lib.h"

int main()
{
    return velmora::run();
}
