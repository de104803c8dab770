// The hidden chooser behind an "Import" button: offers ".json" files, reads
// the chosen one as text and imports it, then shows the outcome. A file over
// the import size limit is refused before it is read; the input is emptied as
// soon as reading starts, so the same file can be chosen again.
import { useRef, type ChangeEvent } from 'react';
import { MAX_IMPORT_BYTES, TOO_LARGE_REASON, type ImportResult } from '../../../data/backup/importedRecords';
import { failureText } from '../../updater/useUpdateBanner';
import { buttonStyles, type StatusTone } from '../rows';
import type { ShowStatus } from '../useStatusMessage';

export interface JsonImportButtonProps {
  /** The button's text. */
  children: string;
  /** The hidden input's name. */
  label: string;
  /** The kind's own text for a file that is refused, e.g. "Invalid sync pack.". */
  invalidText: string;
  importText(text: string): Promise<ImportResult>;
  /** Shows an outcome for at least `ms` (longer for a long text). */
  show: ShowStatus;
  ms: number;
}

/** How long an outcome line stays: its section's time, longer for a long text. */
export const readingTime = (text: string, ms: number) => Math.max(ms, text.length * 50);

/** A grey button that opens the file chooser, and the hidden input behind it. */
export function JsonImportButton({ children, label, invalidText, importText, show, ms }: JsonImportButtonProps) {
  const input = useRef<HTMLInputElement>(null);
  const tell = (text: string, tone: StatusTone) => show(text, readingTime(text, ms), tone);
  const chosen = (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    if (!file) return;
    if (file.size > MAX_IMPORT_BYTES) {
      input.value = '';
      tell(`${invalidText} ${TOO_LARGE_REASON}`, 'error');
      return;
    }
    const reading = file.text();
    input.value = '';
    reading.then(
      (text) => importText(text).then((result) => (result.success ? tell(result.summary, 'success') : tell(result.error, 'error'))),
      (failure: unknown) => tell(`Could not read ${file.name}: ${failureText(failure)}`, 'error'),
    );
  };
  return (
    <>
      <button type="button" onClick={() => input.current?.click()} className={buttonStyles.quietGrey}>
        {children}
      </button>
      <input ref={input} type="file" accept=".json" hidden aria-label={label} onChange={chosen} />
    </>
  );
}
