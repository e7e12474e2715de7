"""Work on a large picture's rows in stripes, on several threads.

Most of the time a decode spends beyond the conversion itself is the first
touch of fresh pages, which the kernel serves on several cores in parallel;
the picture library touches a large bitmap from several threads for the same
reason. Every step handed here runs in C without the interpreter lock
(NumPy's fill, Pillow's unpacking).
"""
import os
from concurrent.futures import ThreadPoolExecutor

# Below this many bytes one thread does it all.
PARALLEL_BYTES = 4 << 20
MOST_THREADS = 8


def thread_count(nbytes):
    return max(1, min(MOST_THREADS, os.cpu_count() or 1, nbytes // PARALLEL_BYTES))


def stripes(height, count):
    """(first, end) row ranges: count of them at most, covering the height."""
    step = -(-height // max(1, count))
    return [(first, min(height, first + step)) for first in range(0, height, step)]


def touch_async(pool, array, count):
    """Futures that write every page of array, in stripes of its first axis."""
    return [pool.submit(array[first:end].fill, 0) for first, end in stripes(array.shape[0], count)]


def run_in_stripes(pool, count, height, step):
    """step(first, end) for every stripe, and wait for all of them."""
    for done in [pool.submit(step, first, end) for first, end in stripes(height, count)]:
        done.result()


def pool_for(nbytes):
    """A pool of thread_count(nbytes) threads, or None where one is enough."""
    count = thread_count(nbytes)
    return (ThreadPoolExecutor(count), count) if count > 1 else (None, 1)
