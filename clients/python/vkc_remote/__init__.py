"""The remote interface of VKC Service Software from Python: the `Client` class (see its
module, `vkc_remote.client`) and the `vkc-remote` command (`vkc_remote.cli`)."""
from .client import *  # noqa: F401,F403
from .client import __all__ as _client_names

__version__ = "5.10"
__all__ = [*_client_names, "__version__"]
