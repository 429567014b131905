#!/usr/bin/env python3
"""Prints the runs of Google Benchmark's JSON files as one Markdown table.

Times are per iteration, wall clock and the benchmark thread's CPU;
throughputs are in decimal MB/s. A run is set beside each of its peers over
the same case: the extraction beside PCRE2's JIT alone and memchr, the
decoding beside iconv alone and a plain validity loop, the transfer beside a
bare libcurl client and the curl tool.
"""
import json
import re
import sys

TIME_UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
STANDARD_KEYS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
    "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit",
    "bytes_per_second", "items_per_second", "label", "error_occurred", "error_message",
    "aggregate_name", "aggregate_unit",
}
# (run's function, its peer's function, how the ratio reads): a speed as a
# fraction of the peer's, a time as a multiple of the peer's, or as what it
# takes beyond the peer's; a memory's growth beyond the peer's.
REFERENCES = [
    ("pcre2_extraction", "pcre2_jit_match_alone", "speed"),
    ("pcre2_extraction", "memchr_scan", "speed"),
    ("std_regex_extraction", "pcre2_jit_match_alone", "speed"),
    ("decode_unlabelled", "iconv_alone", "speed"),
    ("decode_unlabelled", "plain_validity_loop", "speed"),
    ("decode_labelled", "iconv_alone", "speed"),
    ("fetch_through_transfer", "fetch_through_libcurl", "time"),
    ("fetch_through_transfer", "fetch_through_curl_tool", "time"),
    ("window_step_overhead", "browser_floor", "difference"),
    ("long_links_window_walk", "long_links_browser_floor", "growth"),
]
# Parts of a name that say how a run was timed, not what it ran over.
TIMING_PART = re.compile(r"^(real_time|manual_time|iterations:\d+)$")


def seconds(run, clock="real_time"):
    return run[clock] * TIME_UNITS[run["time_unit"]]


def time_text(run, clock="real_time"):
    value = seconds(run, clock)
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if value >= scale:
            return f"{value / scale:.3g} {unit}"
    return f"{value / 1e-9:.3g} ns"


def key(name):
    """The run's function and case, without the parts that say how it was timed."""
    function, *parts = name.split("/")
    return "/".join([function] + [part for part in parts if not TIMING_PART.match(part)])


def ratio_text(run, by_key):
    function, _, case = key(run["name"]).partition("/")
    ratios = []
    for measured, reference, kind in REFERENCES:
        other = by_key.get(f"{reference}/{case}" if case else reference)
        if function != measured or not other or other.get("error_occurred"):
            continue
        if kind == "speed":
            ratios.append(f"{run['bytes_per_second'] / other['bytes_per_second']:.2f}× {reference}")
        elif kind == "growth":
            growth = run["growth_per_step_MiB"] - other["growth_per_step_MiB"]
            ratios.append(f"{growth:+.2f} MiB a step beside {reference}")
        elif kind == "difference":
            ratios.append(f"{(seconds(run) - seconds(other)) * 1e3:+.2f} ms beside {reference}")
        else:
            ratios.append(f"{seconds(run) / seconds(other):.2f}× {reference}")
    return "; ".join(ratios)


def number_text(value):
    if isinstance(value, float) and not value.is_integer():
        return f"{value:.3g}" if abs(value) < 100 else f"{value:,.0f}"
    return f"{int(value):,}" if isinstance(value, (int, float)) else str(value)


def figures_text(run):
    parts = []
    for key, value in run.items():
        if key in STANDARD_KEYS:
            continue
        parts.append(f"{key}={number_text(value)}")
    if run.get("label"):
        parts.append(run["label"])
    return ", ".join(parts)


def main(paths):
    runs = []
    for path in paths:
        with open(path, encoding="utf-8") as file:
            runs += [run for run in json.load(file)["benchmarks"] if run.get("run_type") != "aggregate"]
    by_key = {key(run["name"]): run for run in runs}
    print("| benchmark | time | main thread CPU | MB/s | ratio | figures |")
    print("|---|---:|---:|---:|---|---|")
    for run in runs:
        if run.get("error_occurred"):
            print(f"| {run['name']} | | | | | {run['error_message']} |")
            continue
        speed = f"{run['bytes_per_second'] / 1e6:,.0f}" if "bytes_per_second" in run else ""
        # A manually timed run (the curl tool) gives its own time; its
        # thread only waits for it.
        cpu = "" if "manual_time" in run["name"] else time_text(run, "cpu_time")
        cells = [run["name"], time_text(run), cpu, speed, ratio_text(run, by_key), figures_text(run)]
        print("| " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main(sys.argv[1:])
