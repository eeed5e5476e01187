/* Word counter: counts lines, words and characters of its input. */
#include <stdio.h>
#include <ctype.h>

/* Static storage starts these at zero; count adds to them and report prints them. */
static long lines, words, chars;

static void count(FILE *fp)
{
    /* An int keeps EOF distinct from every byte getc returns. */
    int c, inword = 0;

    while ((c = getc(fp)) != EOF) {
        chars++;
        if (c == '\n')
            lines++;
        if (isspace(c))
            inword = 0;
        else if (!inword) {
            /* A word counts at its first character, so "ab  cd" adds two. */
            inword = 1;
            words++;
        }
    }
}

static void report(const char *name)
{
    printf("%7ld %7ld %7ld %s\n", lines, words, chars, name);
}

int main(int argc, char **argv)
{
    int i;

    if (argc < 2) {
        count(stdin);
        report("");
        return 0;
    }
    for (i = 1; i < argc; i++) {
        FILE *fp = fopen(argv[i], "r");
        if (fp == NULL) {
            perror(argv[i]);
            /* Moves on to the next name, since count and fclose need an open stream. */
            continue;
        }
        count(fp);
        fclose(fp);
        report(argv[i]);
    }
    return 0;
}
