"""`python3 -m vkc_remote COMMAND ...` runs the `vkc-remote` command."""
import sys

from .cli import main

sys.exit(main())
