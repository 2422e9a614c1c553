# Writes the text of the data file IN into the C++ source OUT as the
# constant tariff::data::SYMBOL (a null-terminated char array).
file(READ "${IN}" text)
get_filename_component(name "${IN}" NAME)
file(WRITE "${OUT}"
  "// Generated at build time from ${name}; edit that file instead.\n"
  "namespace tariff::data {\n"
  "extern const char ${SYMBOL}[];\n"
  "const char ${SYMBOL}[] = R\"rows(${text})rows\";\n"
  "}\n")
