/* Linked into every executable of the sanitizer build (scripts/test_sanitizers.sh).
 *
 * With GCC, UndefinedBehaviorSanitizer is a runtime of its own beside AddressSanitizer's,
 * and when both are linked in it prints its reports to stderr whatever log_path
 * UBSAN_OPTIONS names. The end-to-end tests run the program as a child whose stderr
 * nobody reads, so such a report could pass unseen. UBSan calls this hook (a weak
 * symbol of its runtime, taken from the executable) for every report; it writes the
 * report and its stack through AddressSanitizer's runtime, which comes first in the
 * process and so owns the log_path files that the script checks. */

#include <stdio.h>

void __ubsan_get_current_report_data(const char **kind, const char **message, const char **file,
                                     unsigned *line, unsigned *column, char **address);
void __sanitizer_report_error_summary(const char *summary);
void __sanitizer_print_stack_trace(void);

void __ubsan_on_report(void)
{
    const char *kind = "", *message = "", *file = "";
    unsigned line = 0, column = 0;
    char *address = NULL;
    __ubsan_get_current_report_data(&kind, &message, &file, &line, &column, &address);
    char text[2048];
    snprintf(text, sizeof text, "UndefinedBehaviorSanitizer: %s %s:%u:%u: runtime error: %s", kind,
             file ? file : "?", line, column, message ? message : "");
    __sanitizer_report_error_summary(text);
    __sanitizer_print_stack_trace();
}
