# The manual pages as the packages ship them (scripts/package makes them,
# scripts/check-packages checks them).

# mandoc's findings on manual pages, but for two of its style notes: the
# pages' references to each other, which it looks for among the installed
# manuals, and the release in the installed pages' .Os line, which its
# NetBSD style leaves to the operating system.
manual_lint() { # PAGE...
  mandoc -Tlint "$@" 2>&1 |
    grep -Ev 'STYLE: referenced manual not found: Xr corvane[-a-z]* 1( \([0-9]+ times\))?$' |
    grep -Ev 'STYLE: operating system explicitly specified: Os corvane \(NetBSD\)$' || true
}

# The HTML page of an installed manual page (its .Os line names the release):
# references link the other pages' files beside it, headings and tags are no
# links to themselves, and a wide literal line scrolls inside its block.
manual_html() { # PAGE
  mandoc -Thtml -Oman=%N.html "$1" | perl -0777 -pe '
    s{<a class="permalink" href="#[^"]*">(.*?)</a>}{$1}gs;
    s{\n  </style>}{\n    pre { overflow-x: auto; }\n  </style>}'
}
