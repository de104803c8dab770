export { HistoryView } from './lists/HistoryView';
