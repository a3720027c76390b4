#!/bin/bash
# The example study as a Slurm job array, one experiment per task. From the
# repository root, after building:
#   n=$(build/bin/optistudy --list examples/study/study.txt | wc -l)
#   job=$(sbatch --parsable --array=0-$((n - 1)) examples/study/study.sbatch)
#   sbatch --dependency=afterany:$job --wrap "build/bin/optistudy --report examples/study/study.txt"
# OPTISTUDY and STUDY (exported to the job) name another binary or study.
# A task that dies leaves its experiment unfinished; submitting the array
# again runs only the experiments without a manifest.
#SBATCH --job-name=kiv-study
#SBATCH --cpus-per-task=1
#SBATCH --output=slurm-%A_%a.out
set -euo pipefail
exec "${OPTISTUDY:-build/bin/optistudy}" --task "$SLURM_ARRAY_TASK_ID" "${STUDY:-examples/study/study.txt}"
