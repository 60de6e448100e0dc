# ZENTROVA_SANITIZE builds every target, JUCE included, with AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/sanitize.sh configures it with clang in build-sanitize).
# Our code stops at its first report. JUCE's own library may recover, so that the one fault of the
# framework listed in scripts/ubsan.supp can be suppressed; UBSAN_OPTIONS halt_on_error=1 still
# stops at any other report in it (a non-recoverable check cannot be suppressed at all).
option(ZENTROVA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(ZENTROVA_SANITIZE)
    set(ZENTROVA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(${ZENTROVA_SANITIZER_FLAGS})
    add_link_options(${ZENTROVA_SANITIZER_FLAGS})
endif()

# Called once the JUCE library exists.
function(zentrova_sanitize_framework target)
    if(ZENTROVA_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize-recover=undefined)
    endif()
endfunction()
