import { App } from './App';
import { AppErrorBoundary } from './errors/AppErrorBoundary';
import { ThemeProvider } from '../core/theme/ThemeProvider';

export function PageRoot() {
  return (
    <ThemeProvider>
      <AppErrorBoundary>
        <App />
      </AppErrorBoundary>
    </ThemeProvider>
  );
}
