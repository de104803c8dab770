// The diagnostic text that "Copy Error" puts on the clipboard. The version is
// the build configuration's, the same as the host's.
import { appName, appVersion } from '../../core/buildConfig';
import { describeError } from '../../core/errors/errorLog';

export function buildErrorReport(error: unknown, componentStack: string): string {
  const { name, message } = describeError(error);
  const lines = [`${appName} Desktop ${appVersion}`, `Error: ${name}: ${message}`];
  // React's component stack starts with a line break, so it begins on the next line.
  if (componentStack) lines.push(`Component stack:${componentStack}`);
  return lines.join('\n');
}
