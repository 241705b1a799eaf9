/* Loads a 3DS file with lib3ds and frees it: the peer's load time. */
#include <lib3ds/file.h>
#include <stdio.h>

int main(int argc, char** argv) {
    Lib3dsFile* f = argc == 2 ? lib3ds_file_load(argv[1]) : NULL;
    if (f == NULL) {
        fprintf(stderr, "lib3ds_load: cannot load %s\n", argc == 2 ? argv[1] : "(no file)");
        return 1;
    }
    lib3ds_file_free(f);
    return 0;
}
